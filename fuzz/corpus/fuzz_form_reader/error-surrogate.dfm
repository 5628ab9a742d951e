object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Caption = #$D800
  end
end
