object LightsForm: TLightsForm
  Caption = 'Lights'
  object Lights: TPickChar
    Caption = '&Lights'
    BoxType = pctOnOf
  end
end
