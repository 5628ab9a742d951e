object LightsForm: TLightsForm
  Caption = 'Lights'
  object Panel1: TLightsPanel
    Glow = 0.5
    object Lights: TPickChar
      BoxType = pctOnOff
      OnClick = LightsClick
    end
  end
end
