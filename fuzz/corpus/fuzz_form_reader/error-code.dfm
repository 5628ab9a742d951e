object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Caption = #1114112
  end
end
